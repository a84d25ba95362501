#pragma once
#include <cstdint>
#include <string>

#include "platform/Component.hpp"
#include "platform/Ref.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Slider.hpp"

class LevelProfile;

// Which of the level's three star scores a notch or a star stands for.
enum class StarType : int32_t {
    First = 0,
    Second = 1,
    Third = 2,
};

// The level's star score for that star; 0 for a value outside the three.
int StarScore(const LevelProfile& level, StarType star);

// The score as a bar that is full at the third star's score. The shown score
// follows the real one, closing a third of the gap per second of game time and
// at least one point a frame.
class ScoreBar : public engine::Component {
public:
    engine::Ref<engine::Slider> slider;
    float target = 0;
    float current = 0;
    int max = 0;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
};

// A mark on the score bar at one star's score. It is placed each time shown,
// along the width of its parent rectangle (the bar); its height is kept.
class ScoreBarNotch : public engine::Component {
public:
    engine::Ref<engine::RectTransform> rect;
    StarType star = StarType::First;

protected:
    void OnCreate() override;
    void OnEnable() override;
};

// A star that fills once the score (or, on the win panel, the saved best
// score) reaches its star's score. Re-checked at most every 0.5 s of real
// time; once filled it stays filled until shown again.
class ScoreStar : public engine::Component {
public:
    engine::Ref<engine::ImageGraphic> image;
    float lastUpdate = 0;  // seconds of real time
    bool filled = false;
    std::string fullStar;   // picture ids
    std::string emptyStar;
    StarType starType = StarType::First;
    bool fromCurrentScore = true;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
};
