/*
 * Plays keyframed clips on an object: an update advances the current clip's time, evaluates its
 * curves into a Pose and writes back the property groups that the clip touches. AddClip validates
 * a clip with Check, which also yields its group mask, and stores both through Keep. Play and
 * CrossFade share Start, which resets the play state and finds the colour target; CrossFade then
 * records starting values that Apply blends from. Updates are paused while nothing plays, and
 * Start resumes them.
 */
#include "platform/Animation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace engine {
namespace {

// Indexed by the enum's numeric value in both directions, so the order must match AnimatedProperty
// exactly; a new property needs its name at the same position.
constexpr std::array<std::string_view, 13> kPropertyNames = {
    "localPosition.x", "localPosition.y", "localPosition.z", "localScale.x",       "localScale.y",
    "localScale.z",    "localRotation.z", "color.r",         "color.g",            "color.b",
    "color.a",         "anchoredPosition.x", "anchoredPosition.y"};

// Separate bits, so the groups of a clip's curves can be combined into one mask.
enum Group : unsigned { kPosition = 1, kScale = 2, kRotation = 4, kColor = 8, kAnchored = 16 };

unsigned GroupOf(AnimatedProperty p) {
    switch (p) {
        case AnimatedProperty::LocalPositionX:
        case AnimatedProperty::LocalPositionY:
        case AnimatedProperty::LocalPositionZ: return kPosition;
        case AnimatedProperty::LocalScaleX:
        case AnimatedProperty::LocalScaleY:
        case AnimatedProperty::LocalScaleZ: return kScale;
        case AnimatedProperty::LocalRotationZ: return kRotation;
        case AnimatedProperty::ColorR:
        case AnimatedProperty::ColorG:
        case AnimatedProperty::ColorB:
        case AnimatedProperty::ColorA: return kColor;
        case AnimatedProperty::AnchoredPositionX:
        case AnimatedProperty::AnchoredPositionY: return kAnchored;
    }
    return 0;
}

// Everything a clip can move, read once per sample and written back once, so
// a clip with many curves invalidates the transform only once.
struct Pose {
    Vector3 position;
    Vector3 scale;
    float rotation;
    Color color;
    Vector2 anchored;
};

// Returns a reference so that one mapping serves both CrossFade, which reads the starting values,
// and Apply, which writes the new ones.
float& Slot(Pose& pose, AnimatedProperty p) {
    switch (p) {
        case AnimatedProperty::LocalPositionX: return pose.position.x;
        case AnimatedProperty::LocalPositionY: return pose.position.y;
        case AnimatedProperty::LocalPositionZ: return pose.position.z;
        case AnimatedProperty::LocalScaleX: return pose.scale.x;
        case AnimatedProperty::LocalScaleY: return pose.scale.y;
        case AnimatedProperty::LocalScaleZ: return pose.scale.z;
        case AnimatedProperty::LocalRotationZ: return pose.rotation;
        case AnimatedProperty::ColorR: return pose.color.r;
        case AnimatedProperty::ColorG: return pose.color.g;
        case AnimatedProperty::ColorB: return pose.color.b;
        case AnimatedProperty::ColorA: return pose.color.a;
        case AnimatedProperty::AnchoredPositionX: return pose.anchored.x;
        case AnimatedProperty::AnchoredPositionY: return pose.anchored.y;
    }
    return pose.rotation;
}

float ClipTime(const AnimationClip& clip, double time) {
    // A looping clip of length 2 at time 5 is sampled at 1, and at time 4 it is back at 0. Length
    // 0 is handled apart because fmod by zero gives NaN.
    if (clip.wrapMode == WrapMode::Loop) return clip.length > 0 ? static_cast<float>(std::fmod(time, clip.length)) : 0;
    return static_cast<float>(std::min<double>(time, clip.length));
}

std::string Quote(std::string_view name) { return "'" + std::string(name) + "'"; }

}  // namespace

std::string_view ToString(AnimatedProperty property) { return kPropertyNames[static_cast<size_t>(property)]; }

std::optional<AnimatedProperty> ParseAnimatedProperty(std::string_view name) {
    for (size_t i = 0; i < kPropertyNames.size(); ++i)
        if (kPropertyNames[i] == name) return static_cast<AnimatedProperty>(i);
    return std::nullopt;
}

AnimationCurve::AnimationCurve(AnimatedProperty property, std::vector<Keyframe> keys,
                               CurveInterpolation interpolation)
    : property_(property), keys_(std::move(keys)), interpolation_(interpolation) {
    // The sort has to be stable: keys with equal times keep the order they were given in, and that
    // order decides which value a step in Evaluate jumps to.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // Keys sharing a time make a step: the later one wins from that time on.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    // The early returns leave only times strictly between the first and last key, so next is
    // neither begin nor end. Since upper_bound gives a.time <= time < b.time, the division below
    // never has a zero divisor, even with duplicate times.
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    float u = (time - a.time) / (b.time - a.time);
    // Smoothstep: the slope is zero at both keys. A quarter of the way along, u = 0.25 becomes
    // 0.0625 * 2.5 = 0.15625.
    if (interpolation_ == CurveInterpolation::Smooth) u = u * u * (3 - 2 * u);
    return a.value + (b.value - a.value) * u;
}

// An empty result means the clip is refused. A clip without curves passes with mask 0, so callers
// must test the optional and not the number in it.
std::optional<unsigned> Animation::Check(const AnimationClip& clip) const {
    if (clip.name.empty()) {
        Log::Error("Animation", DebugName() + ": a clip needs a name");
        return std::nullopt;
    }
    if (!std::isfinite(clip.length) || clip.length < 0) {
        Log::Error("Animation", DebugName() + ": clip " + Quote(clip.name) + " has length " +
                                    std::to_string(clip.length) + "; it must be a finite number of seconds, 0 or more");
        return std::nullopt;
    }
    unsigned groups = 0;
    for (size_t i = 0; i < clip.curves.size(); ++i) {
        const AnimationCurve& curve = clip.curves[i];
        auto refuse = [&](std::string_view why) {
            Log::Error("Animation", DebugName() + ": clip " + Quote(clip.name) + ", curve " + std::to_string(i) + " (" +
                                        std::string(ToString(curve.property())) + ") " + std::string(why));
            return std::nullopt;
        };
        if (curve.keys().empty()) return refuse("has no keys");
        // A NaN or infinity here would spread through the interpolation into the transform or
        // colour.
        for (const Keyframe& key : curve.keys())
            if (!std::isfinite(key.time) || !std::isfinite(key.value)) return refuse("has a key that is not a finite number");
        groups |= GroupOf(curve.property());
    }
    return groups;
}

bool Animation::AddClip(AnimationClip clip) {
    const std::optional<unsigned> groups = Check(clip);
    if (!groups) return false;
    Keep(ShareClip(std::move(clip)), *groups);
    return true;
}

bool Animation::AddClip(SharedClip clip) {
    if (!clip) {
        Log::Error("Animation", DebugName() + ": AddClip was given no clip");
        return false;
    }
    const std::optional<unsigned> groups = Check(*clip);
    if (!groups) return false;
    Keep(std::move(clip), *groups);
    return true;
}

// Expects a clip that has passed Check. Replacing a clip keeps its index, so current_ stays right
// when another clip is playing. The first clip goes to first_ as index 0, and later ones follow in
// more_, where index 3 is more_[2].
void Animation::Keep(SharedClip clip, unsigned groups) {
    ClipState state{std::move(clip), groups, 0};
    // The name is read through state because clip was moved from just above.
    if (int index = Index(state.clip->name); index >= 0) {
        // The fade snapshot belongs to the old curves, so a replaced clip stops.
        if (index == current_) Stop();
        State(index) = std::move(state);
    } else if (!first_.clip) {
        first_ = std::move(state);
    } else {
        more_.push_back(std::move(state));
    }
}

// A name matches at most one clip, since Keep replaces a clip of the same name instead of adding a
// second.
int Animation::Index(std::string_view name) const {
    const int count = ClipCount();
    for (int i = 0; i < count; ++i)
        if (State(i).clip->name == name) return i;
    return -1;
}

int Animation::IndexOrLog(std::string_view name, std::string_view operation) const {
    const int index = Index(name);
    if (index < 0) Log::Error("Animation", DebugName() + ": " + std::string(operation) + ": no clip " + Quote(name));
    return index;
}

// Needs a valid index. It also cancels any running fade, so CrossFade has to set up its own fade
// after this call.
void Animation::Start(int index) {
    // Rewinds a clip that is being interrupted. A Once clip that ran to its end has already left
    // current_, so its time stays at its length.
    if (current_ >= 0 && current_ != index) State(current_).time = 0;
    ClipState& state = State(index);
    current_ = index;
    state.time = 0;
    fresh_ = true;
    // Keeps OnStart from playing startClip over a clip that was started before the first frame.
    played_ = true;
    ResumeUpdate();
    fadeSeconds_ = 0;
    fadeElapsed_ = 0;
    fadeFrom_.clear();
    sprite_ = nullptr;
    graphic_ = nullptr;
    line_ = nullptr;
    text_ = nullptr;
    // The colour target is looked up once per start, not per frame, and at most one of the four
    // references is set. A renderer added while the clip plays is therefore not picked up until
    // the next start.
    if (state.groups & kColor) {
        sprite_ = GetComponent<SpriteRenderer>();
        // A UI object's colour is its graphic's (a popup's backdrop fading in); a bolt's is
        // its line's, a score's its text's.
        if (!sprite_) graphic_ = GetComponent<Graphic>();
        if (!sprite_ && !graphic_) line_ = GetComponent<LineRenderer>();
        if (!sprite_ && !graphic_ && !line_) text_ = GetComponent<TextRenderer>();
        if (!sprite_ && !graphic_ && !line_ && !text_)
            Log::Warning("Animation", DebugName() + ": clip " + Quote(state.clip->name) +
                                          " animates colour but the object has no renderer or UI graphic to colour");
    }
}

bool Animation::Play(std::string_view name) {
    const int index = IndexOrLog(name, "Play");
    if (index < 0) return false;
    Start(index);
    return true;
}

bool Animation::CrossFade(std::string_view name, float fadeSeconds) {
    const int index = IndexOrLog(name, "CrossFade");
    if (index < 0) return false;
    // Start must run before the snapshot: it clears fadeFrom_ and finds the colour target that
    // ColorNow reads below.
    Start(index);
    // Written as a negation so that NaN, like zero or a negative duration, gives a plain Play
    // without a fade.
    if (!(fadeSeconds > 0)) return true;
    const ClipState& state = State(index);
    Pose now{transform().localPosition(), transform().localScale(), transform().localRotation(), ColorNow(),
             AnchoredNow()};
    fadeFrom_.reserve(state.clip->curves.size());
    // One value per curve, in curve order, because Apply looks them up by the curve's index.
    for (const AnimationCurve& curve : state.clip->curves) fadeFrom_.push_back(Slot(now, curve.property()));
    fadeSeconds_ = fadeSeconds;
    return true;
}

// Rewinds every clip, not just the current one. fadeFrom_ may keep old values, but with
// fadeSeconds_ at 0 the weight is 1 and they are not read.
void Animation::Stop() {
    first_.time = 0;
    for (ClipState& state : more_) state.time = 0;
    current_ = -1;
    fresh_ = false;
    fadeSeconds_ = 0;
    PauseUpdate();
}

void Animation::Stop(std::string_view name) {
    const int index = IndexOrLog(name, "Stop");
    if (index < 0) return;
    if (index == current_) {
        Stop();
        return;
    }
    State(index).time = 0;
}

// Leaves the time and fresh_ alone, so the next update behaves as if this call had not happened.
// During a fade it applies the blended pose.
void Animation::Sample() {
    if (current_ >= 0) Apply(State(current_), false);
}

bool Animation::IsPlaying(std::string_view name) const {
    // An unknown name is logged as an error even for this query; HasClip asks without logging.
    const int index = IndexOrLog(name, "IsPlaying");
    return index >= 0 && index == current_;
}

float Animation::GetTime(std::string_view name) const {
    const int index = IndexOrLog(name, "GetTime");
    return index < 0 ? 0.0f : static_cast<float>(State(index).time);
}

void Animation::SetTime(std::string_view name, float time) {
    const int index = IndexOrLog(name, "SetTime");
    if (index < 0) return;
    if (!std::isfinite(time) || time < 0) {
        Log::Error("Animation", DebugName() + ": SetTime: clip " + Quote(name) + " cannot go to time " +
                                    std::to_string(time) + "; it must be a finite number of seconds, 0 or more");
        return;
    }
    // Times past the end are accepted: with a playing Once clip of length 2, setting 5 makes the
    // next update finish it at 2. On a clip that is not current the time is only stored, and
    // starting that clip resets it to 0.
    State(index).time = time;
    if (index == current_) fresh_ = true;
}

float Animation::GetLength(std::string_view name) const {
    const int index = IndexOrLog(name, "GetLength");
    return index < 0 ? 0.0f : State(index).clip->length;
}

void Animation::OnStart() {
    if (!startClip.empty() && !played_) Play(startClip);
    // Until a clip plays, OnUpdate has nothing to do: most pieces' animations sit idle.
    if (current_ < 0) PauseUpdate();
}

void Animation::OnUpdate() {
    if (current_ < 0) return;
    ClipState& state = State(current_);
    const AnimationClip& clip = *state.clip;
    // The fade clock waits along with the clip, so a cross-fade's first update has weight 0 and
    // shows the starting values, unless the clip ends on that same update.
    if (fresh_) {
        fresh_ = false;
    } else {
        const double step = time().deltaTime();
        state.time += step;
        fadeElapsed_ += step;
    }
    const bool ended = clip.wrapMode == WrapMode::Once && state.time >= clip.length;
    // Removes the overshoot before sampling: for a length of 0.5, a step from 0.48 to 0.51 is
    // pulled back to 0.5.
    if (ended) state.time = clip.length;
    Apply(state, ended);
    if (fadeSeconds_ > 0 && fadeElapsed_ >= fadeSeconds_) fadeSeconds_ = 0;
    // Comes after Apply so that the last pose is written. The time is not rewound, unlike in Stop.
    if (ended) {
        current_ = -1;
        fadeSeconds_ = 0;
        PauseUpdate();
    }
}

Color Animation::ColorNow() const {
    if (const SpriteRenderer* sprite = sprite_.get()) return sprite->color;
    if (const Graphic* graphic = graphic_.get()) return graphic->color;
    if (const LineRenderer* line = line_.get()) return line->startColor;
    if (const TextRenderer* text = text_.get()) return text->color;
    // Stands in when there is no colour target; Apply then has nothing to write it to.
    return Color(1.0f);
}

Vector2 Animation::AnchoredNow() const {
    // A UI rectangle on the object is what anchored-position curves move.
    const RectTransform* rect = GetComponent<RectTransform>();
    return rect ? rect->anchoredPosition : anchoredPosition;
}

float Animation::FadeWeight() const {
    // With a fade of 0.5 seconds and 0.2 elapsed the weight is 0.4. It is capped at 1 when a long
    // frame overshoots the fade.
    return fadeSeconds_ > 0 ? static_cast<float>(std::min(1.0, fadeElapsed_ / fadeSeconds_)) : 1.0f;
}

void Animation::Apply(const ClipState& state, bool finalPose) {
    Transform& t = transform();
    SpriteRenderer* sprite = (state.groups & kColor) ? sprite_.get() : nullptr;
    Graphic* graphic = (state.groups & kColor) && !sprite ? graphic_.get() : nullptr;
    LineRenderer* line = (state.groups & kColor) ? line_.get() : nullptr;
    TextRenderer* text = (state.groups & kColor) ? text_.get() : nullptr;
    RectTransform* rect = (state.groups & kAnchored) ? GetComponent<RectTransform>() : nullptr;
    // Colour and anchored position are read back only when the clip moves them: a piece's clips
    // (scale, position) would otherwise look for a UI rectangle it does not have, every frame.
    Pose pose{t.localPosition(), t.localScale(), t.localRotation(),
              (state.groups & kColor) ? ColorNow() : Color(1.0f),
              (state.groups & kAnchored) ? AnchoredNow() : anchoredPosition};
    const float clipTime = ClipTime(*state.clip, state.time);
    const float weight = finalPose ? 1.0f : FadeWeight();
    const std::vector<AnimationCurve>& curves = state.clip->curves;
    for (size_t i = 0; i < curves.size(); ++i) {
        float value = curves[i].Evaluate(clipTime);
        // A weight below 1 occurs only while a fade runs, which is when fadeFrom_ matches these
        // curves. From 10 towards 20 at weight 0.4 gives 14.
        if (weight < 1) value = fadeFrom_[i] + (value - fadeFrom_[i]) * weight;
        // If two curves move the same property, the later one in the list wins.
        Slot(pose, curves[i].property()) = value;
    }
    if (state.groups & kPosition) t.SetLocalPosition(pose.position);
    if (state.groups & kScale) t.SetLocalScale(pose.scale);
    if (state.groups & kRotation) t.SetLocalRotation(pose.rotation);
    if (sprite) sprite->color = pose.color;
    if (graphic) graphic->color = pose.color;
    // Both ends get one colour, so a line whose ends differed becomes uniform once a colour clip
    // plays on it.
    if (line) line->startColor = line->endColor = pose.color;
    if (text) text->color = pose.color;
    if (state.groups & kAnchored) {
        anchoredPosition = pose.anchored;
        if (rect) rect->anchoredPosition = pose.anchored;
    }
}

}  // namespace engine
