#pragma once
#include <cstdio>
#include <string>

#include "shared/Messages.h"

namespace rimbalo::test {

// Messages printed on stderr, every box answered Ok: for programs nobody sits at.
class PrintingMessages : public Messages {
 public:
  MessageAnswer Show(const std::string& text, MessageStyle) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    return MessageAnswer::Ok;
  }
};

}  // namespace rimbalo::test
