#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace zr::test {

// Records every message shown while it is installed and answers with a
// preset button.
class MessageRecorder : public platform::MessageSink {
public:
    struct Entry {
        platform::MsgType type;
        std::string text;
        platform::MsgButtons buttons;
        std::string caption;
    };

    explicit MessageRecorder(platform::MsgResult answer = platform::MsgResult::Ok) : answer_(answer) {
        previous_ = platform::SetMessageSink(this);
    }
    ~MessageRecorder() override { platform::SetMessageSink(previous_); }

    platform::MsgResult Show(platform::MsgType type, const std::string& text, platform::MsgButtons buttons,
                             const std::string& caption) override {
        // The wizard's export tells its outcome from a worker thread.
        std::lock_guard<std::mutex> lock(mutex_);
        entries.push_back({type, text, buttons, caption});
        return answer_;
    }
    void Answer(platform::MsgResult answer) { answer_ = answer; }

    // Whether a message shown held the text.
    bool Told(const std::string& text) const {
        for (const auto& e : entries)
            if (e.text.find(text) != std::string::npos) return true;
        return false;
    }
    // Every message shown, a line each, for a failure's explanation.
    std::string All() const {
        std::string all;
        for (const auto& e : entries) all += e.text + "\n";
        return all;
    }

    std::vector<Entry> entries;

private:
    platform::MsgResult answer_;
    platform::MessageSink* previous_ = nullptr;
    std::mutex mutex_;
};

}  // namespace zr::test
