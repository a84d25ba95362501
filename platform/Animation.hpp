#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/Ref.hpp"

namespace engine {

class Graphic;
class LineRenderer;
class SpriteRenderer;
class TextRenderer;

// What a curve moves: the object's local transform, the colour of the
// SpriteRenderer on the same object (or, without one, of its UI graphic, its
// LineRenderer's two ends or its TextRenderer), or
// the anchored position of the RectTransform on the same object (the
// Animation's own anchoredPosition without one).
enum class AnimatedProperty : unsigned char {
    LocalPositionX,
    LocalPositionY,
    LocalPositionZ,
    LocalScaleX,
    LocalScaleY,
    LocalScaleZ,
    LocalRotationZ,  // degrees
    ColorR,
    ColorG,
    ColorB,
    ColorA,
    AnchoredPositionX,
    AnchoredPositionY,
};

// "localPosition.x", "localScale.z", "localRotation.z", "color.a", "anchoredPosition.y" ...
std::string_view ToString(AnimatedProperty property);
std::optional<AnimatedProperty> ParseAnimatedProperty(std::string_view name);

struct Keyframe {
    float time = 0;
    float value = 0;
};

enum class CurveInterpolation : unsigned char {
    Linear,
    Smooth,  // eases in and out of every key (flat tangents)
};

// One property over time. Before the first key it holds the first value,
// after the last key the last value.
class AnimationCurve {
public:
    // Keys are put in time order here; evaluation relies on it.
    AnimationCurve(AnimatedProperty property, std::vector<Keyframe> keys,
                   CurveInterpolation interpolation = CurveInterpolation::Linear);

    AnimatedProperty property() const { return property_; }
    const std::vector<Keyframe>& keys() const { return keys_; }
    CurveInterpolation interpolation() const { return interpolation_; }
    float Evaluate(float time) const;

private:
    AnimatedProperty property_;
    std::vector<Keyframe> keys_;
    CurveInterpolation interpolation_;
};

enum class WrapMode : unsigned char { Once, Loop };

struct AnimationClip {
    std::string name;
    float length = 0;  // seconds
    WrapMode wrapMode = WrapMode::Once;
    std::vector<AnimationCurve> curves;

    AnimationClip& Curve(AnimatedProperty property, std::vector<Keyframe> keys,
                         CurveInterpolation interpolation = CurveInterpolation::Linear) {
        curves.emplace_back(property, std::move(keys), interpolation);
        return *this;
    }
};

// A clip that no longer changes, shared by every Animation given it: a
// template makes its clips once, and each instance keeps only its play state.
using SharedClip = std::shared_ptr<const AnimationClip>;
inline SharedClip ShareClip(AnimationClip clip) { return std::make_shared<const AnimationClip>(std::move(clip)); }

// Plays named clips on its object. At most one clip plays at a time.
//
// Time: a clip's time is the game time it has played since Play, CrossFade or
// the last SetTime. It is not wrapped for Loop clips (the pose uses time modulo
// length, GetTime keeps counting); a finished Once clip reports its length;
// Stop rewinds to 0. The first update after Play, CrossFade or SetTime samples
// that exact time; later updates advance by deltaTime, then sample.
//
// Unknown clip names are logged as errors and change nothing.
class Animation : public Component {
public:
    // What anchored-position curves move: the RectTransform on the same object
    // when there is one (kept equal to it here), this value alone otherwise.
    Vector2 anchoredPosition{0.0f};
    // Played on the first frame when set, unless a clip was played before.
    std::string startClip;

    // Rejects (and logs) a clip without a name, with a bad length or a curve
    // without keys; a clip of a name already held replaces it.
    bool AddClip(AnimationClip clip);
    // The same checks (and a null clip is refused); the curves stay shared.
    bool AddClip(SharedClip clip);
    bool HasClip(std::string_view name) const { return Index(name) >= 0; }

    // Restarts the clip from 0 and stops the others.
    bool Play(std::string_view name);
    // Restarts the clip from 0, blending from the properties' present values to
    // the clip's over fadeSeconds; the others stop. A Once clip still ends on
    // its own final values, even when shorter than the fade.
    bool CrossFade(std::string_view name, float fadeSeconds);
    // Stopping leaves the properties where they are.
    void Stop();
    void Stop(std::string_view name);
    // Applies the playing clip at its present time, now.
    void Sample();

    bool isPlaying() const { return current_ >= 0; }
    bool IsPlaying(std::string_view name) const;
    float GetTime(std::string_view name) const;
    void SetTime(std::string_view name, float time);
    float GetLength(std::string_view name) const;

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    struct ClipState {
        SharedClip clip;
        unsigned groups = 0;  // which property groups the curves touch
        double time = 0;
    };

    // Clips are never removed, so an empty first_ means no clips at all.
    int ClipCount() const { return first_.clip ? 1 + static_cast<int>(more_.size()) : 0; }
    ClipState& State(int index) { return index == 0 ? first_ : more_[static_cast<size_t>(index - 1)]; }
    const ClipState& State(int index) const { return index == 0 ? first_ : more_[static_cast<size_t>(index - 1)]; }
    // Logs why a clip is refused; on success, which property groups it touches.
    std::optional<unsigned> Check(const AnimationClip& clip) const;
    void Keep(SharedClip clip, unsigned groups);
    int Index(std::string_view name) const;
    int IndexOrLog(std::string_view name, std::string_view operation) const;
    void Start(int index);
    void Apply(const ClipState& state, bool finalPose);
    float FadeWeight() const;
    Vector2 AnchoredNow() const;
    Color ColorNow() const;

    // Most objects hold one clip; it sits inline, so an instance given a
    // template's shared clip allocates nothing for it.
    ClipState first_;
    std::vector<ClipState> more_;
    int current_ = -1;
    bool fresh_ = false;  // the next update samples without advancing
    bool played_ = false;
    Ref<SpriteRenderer> sprite_;
    Ref<Graphic> graphic_;  // without a sprite: the UI graphic whose colour clips move
    Ref<LineRenderer> line_;  // or a line (both its ends), or a world text
    Ref<TextRenderer> text_;
    std::vector<float> fadeFrom_;  // per curve of the current clip
    double fadeSeconds_ = 0;       // 0 when not fading
    double fadeElapsed_ = 0;
};

}  // namespace engine
