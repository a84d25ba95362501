/*
 * Builds the table that ties each member name of a level file to the place of its value in
 * LevelProfile and the values allowed there. Small factories turn pointers to members into ranges
 * or plain function pointers, so code that walks the table needs no knowledge of single fields.
 * MemberNames is derived from the same table, so a member added there is known everywhere at once.
 */
#include "board/LevelMembers.hpp"

#include <climits>

#include "board/Colours.hpp"

namespace levelfile {

namespace {

constexpr int maxSize = LevelProfile::maxSize;

// The array is a template argument, so each instantiation is a plain function that fits the
// pointers in CellLayer. Values pass as int in both directions, which lets bool and int layers
// share one interface.
template <std::array<bool, LevelProfile::cellCount> LevelProfile::*A>
int GetBool(const LevelProfile& p, size_t i) {
    return (p.*A)[i] ? 1 : 0;
}
template <std::array<bool, LevelProfile::cellCount> LevelProfile::*A>
void SetBool(LevelProfile& p, size_t i, int v) {
    (p.*A)[i] = v != 0;
}
template <std::array<int, LevelProfile::cellCount> LevelProfile::*A>
int GetInt(const LevelProfile& p, size_t i) {
    return (p.*A)[i];
}
template <std::array<int, LevelProfile::cellCount> LevelProfile::*A>
void SetInt(LevelProfile& p, size_t i, int v) {
    (p.*A)[i] = v;
}

// A yes/no layer: `set` stands for 1 and '.' for 0, and every other character is unknown to the
// reader.
template <std::array<bool, LevelProfile::cellCount> LevelProfile::*A>
CellLayer Flags(char set, const char* expected) {
    return {{{set, 1}, {'.', 0}}, expected, GetBool<A>, SetBool<A>, false};
}

template <std::array<int, LevelProfile::cellCount> LevelProfile::*A>
CellLayer Numbers(std::vector<Code> codes, const char* expected, bool negativeIsNone = false) {
    return {std::move(codes), expected, GetInt<A>, SetInt<A>, negativeIsNone};
}

// The limits of int still matter here: the reader works in 64 bits and narrows to int only after
// the range check.
WholeNumber Any(int LevelProfile::*field) { return {field, INT_MIN, INT_MAX}; }
WholeNumber NotNegative(int LevelProfile::*field) { return {field, 0, INT_MAX}; }

Choice Goal() {
    return {"goal", "Score, Jelly, Block, Color or SugarDrop",
            [](std::string_view name, LevelProfile& p) {
                // An unknown name leaves the profile as it was and returns false, so the caller
                // can report it.
                const auto target = FieldTargetFromName(name);
                if (target) p.target = *target;
                return target.has_value();
            },
            [](const LevelProfile& p) -> const char* {
                // ToString answers "Unknown" for a value outside the enum. Looking that text up
                // again finds nothing, so such a value yields nullptr instead of a name the reader
                // would refuse.
                return FieldTargetFromName(ToString(p.target)) ? ToString(p.target) : nullptr;
            }};
}

Choice Limit() {
    return {"limit", "Moves or Time",
            [](std::string_view name, LevelProfile& p) {
                const auto limitation = LimitationFromName(name);
                if (limitation) p.limitation = *limitation;
                return limitation.has_value();
            },
            [](const LevelProfile& p) -> const char* {
                return LimitationFromName(ToString(p.limitation)) ? ToString(p.limitation) : nullptr;
            }};
}

}  // namespace

const std::vector<Member>& Members() {
    using P = LevelProfile;
    // Built on the first call and then shared, so references to it stay valid for the rest of the
    // program. Where two codes share a value their order counts: jelly reads both '.' and '0' as
    // 0, and '.' comes first because it is the one to write.
    static const std::vector<Member> members = {
        {"levelID", Any(&P::levelID)},
        {"level", NotNegative(&P::level)},
        {"width", WholeNumber{&P::width, 1, maxSize}},
        {"height", WholeNumber{&P::height, 1, maxSize}},
        {"chipCount", WholeNumber{&P::chipCount, 1, kColourCount}},
        {"target", Goal()},
        {"limitation", Limit()},
        {"moveCount", NotNegative(&P::moveCount)},
        {"duraction", NotNegative(&P::duraction)},
        {"firstStarScore", NotNegative(&P::firstStarScore)},
        {"secondStarScore", NotNegative(&P::secondStarScore)},
        {"thirdStarScore", NotNegative(&P::thirdStarScore)},
        {"countOfEachTargetCount", ColourCounts{&P::countOfEachTargetCount, 0, INT_MAX}},
        {"targetColorCount", NotNegative(&P::targetColorCount)},
        {"targetSugarDropsCount", NotNegative(&P::targetSugarDropsCount)},
        {"stonePortion", Portion{&P::stonePortion, 0.0, 1.0}},
        {"slot", Flags<&P::slot>('#', "'#' cell, '.' no cell")},
        {"generator", Flags<&P::generator>('G', "'G' generator, '.' none")},
        {"sugarDrop", Flags<&P::sugarDrop>('S', "'S' sugar exit, '.' none")},
        {"chip",
         Numbers<&P::chip>({{'?', 0}, {'1', 1}, {'2', 2}, {'3', 3}, {'4', 4}, {'5', 5}, {'6', 6}, {'S', 9}, {'-', -1}},
                           "'?' random, '1'-'6' colour, 'S' stone, '-' none", true)},
        {"jelly",
         Numbers<&P::jelly>(
             {{'.', 0}, {'1', 1}, {'2', 2}, {'3', 3}, {'4', 4}, {'5', 5}, {'6', 6}, {'7', 7}, {'8', 8}, {'9', 9}, {'0', 0}},
             "'.' or '0' none, '1'-'9' layers")},
        {"block", Numbers<&P::block>({{'.', 0}, {'1', 1}, {'2', 2}, {'3', 3}, {'W', 4}, {'B', 5}},
                                     "'.' none, '1'-'3' block hits, 'W' weed, 'B' branch")},
        {"powerup", Numbers<&P::powerup>({{'.', 0}, {'+', 1}, {'o', 2}, {'*', 3}},
                                         "'.' none, '+' cross bomb, 'o' simple bomb, '*' colour bomb")},
        {"wallV", Flags<&P::wallV>('|', "'|' wall on the right, '.' none")},
        {"wallH", Flags<&P::wallH>('_', "'_' wall below, '.' none")},
        {"teleports", TeleportLinks{}},
    };
    return members;
}

const std::vector<std::string_view>& MemberNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> inReadingOrder;
        // One pass over the table per variant alternative, the same double loop ReadProfile uses;
        // the two must stay alike. For example, "moveCount" follows "target" in the table but
        // precedes it here, because WholeNumber is alternative 0 and Choice is 1.
        for (size_t kind = 0; kind < std::variant_size_v<MemberType>; ++kind)
            for (const Member& m : Members())
                if (m.type.index() == kind) inReadingOrder.push_back(m.name);
        return inReadingOrder;
    }();
    return names;
}

}  // namespace levelfile
