#pragma once

#include "platform/messages.h"

namespace zr::dialogs {

// Shows the application's messages as modal message boxes: the icon by type,
// the caption given or else the application's title, Japanese button texts.
class QtMessageSink : public platform::MessageSink {
public:
    platform::MsgResult Show(platform::MsgType type, const std::string& text, platform::MsgButtons buttons,
                             const std::string& caption) override;
};

}  // namespace zr::dialogs
