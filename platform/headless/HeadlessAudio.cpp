#include "platform/headless/HeadlessAudio.hpp"

#include "platform/Time.hpp"

namespace engine {

void HeadlessAudio::PlayEffect(std::string_view clip, float volume) {
    ++total_;
    if (auto it = counts_.find(clip); it != counts_.end())
        ++it->second;
    else
        counts_.emplace(std::string(clip), 1);
    if (capacity_ == 0) return;
    if (recent_.size() == capacity_) recent_.pop_front();
    recent_.push_back({std::string(clip), time_ ? time_->frameCount() : 0, time_ ? time_->realtimePrecise() : 0,
                       volume});
}

size_t HeadlessAudio::CountOf(std::string_view clip) const {
    auto it = counts_.find(clip);
    return it == counts_.end() ? 0 : it->second;
}

void HeadlessAudio::Clear() {
    recent_.clear();
    counts_.clear();
    total_ = 0;
}

}  // namespace engine
