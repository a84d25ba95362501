/*
 * Keeps the state of one music channel and a record of effects and music changes, without making a
 * sound. PlayEffect counts each play and stores it with the clock's stamp, while the music methods
 * change the channel and then call RecordMusic to store a copy of it.
 */
#include "platform/headless/HeadlessAudio.hpp"

#include <algorithm>

#include "platform/Time.hpp"

namespace engine {

size_t HeadlessAudio::Lookup(const Counts& counts, std::string_view name) {
    auto it = counts.find(name);
    return it == counts.end() ? 0 : it->second;
}

void HeadlessAudio::Count(Counts& counts, std::string_view name) {
    if (auto it = counts.find(name); it != counts.end())
        ++it->second;
    else
        counts.emplace(std::string(name), 1);
}

void HeadlessAudio::Stamp(uint64_t& frame, double& realTime) const {
    frame = time_ ? time_->frameCount() : 0;
    realTime = time_ ? time_->realtimePrecise() : 0;
}

void HeadlessAudio::PlayEffect(std::string_view clip, float volume, std::string_view effect) {
    if (effect.empty()) effect = clip;
    ++total_;
    Count(effectCounts_, effect);
    Count(clipCounts_, clip);
    // Leaves before the size test: with capacity 0, an empty deque would match it and be popped.
    // The counts above are still kept.
    if (capacity_ == 0) return;
    if (recent_.size() == capacity_) recent_.pop_front();
    Played played{std::string(clip), std::string(effect), 0, 0, volume};
    Stamp(played.frame, played.realTime);
    recent_.push_back(std::move(played));
}

void HeadlessAudio::RecordMusic() {
    if (capacity_ == 0) return;
    if (musicHistory_.size() == capacity_) musicHistory_.pop_front();
    // Only the copy is stamped; the live channel state carries no time.
    MusicState state = music_;
    Stamp(state.frame, state.realTime);
    musicHistory_.push_back(std::move(state));
}

void HeadlessAudio::SetMusicClip(std::string_view clip) {
    if (clip == music_.clip) return;
    music_.clip = clip;
    if (clip.empty()) music_.playing = false;
    else if (music_.playing) ++musicStarts_;
    RecordMusic();
}

void HeadlessAudio::SetMusicVolume(float volume) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    // Compared after clamping, so asking for 1.5 at volume 1 records nothing.
    if (volume == music_.volume) return;
    music_.volume = volume;
    RecordMusic();
}

void HeadlessAudio::PlayMusic() {
    if (music_.clip.empty()) return;
    music_.playing = true;
    // Playing again while already playing counts as another start and is recorded.
    ++musicStarts_;
    RecordMusic();
}

void HeadlessAudio::StopMusic() {
    if (!music_.playing) return;
    music_.playing = false;
    RecordMusic();
}

void HeadlessAudio::Clear() {
    recent_.clear();
    effectCounts_.clear();
    clipCounts_.clear();
    total_ = 0;
    musicHistory_.clear();
    musicStarts_ = 0;
}

}  // namespace engine
