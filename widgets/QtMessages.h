#pragma once
#include "shared/Messages.h"

class QWidget;

namespace rimbalo {

// Message boxes with Qt: captioned with the application's name, owned by `owner`.
class QtMessages : public Messages {
 public:
  explicit QtMessages(QWidget* owner) : owner_(owner) {}
  MessageAnswer Show(const std::string& text, MessageStyle style) override;

 private:
  QWidget* owner_;
};

}  // namespace rimbalo
