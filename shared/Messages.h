#pragma once
#include <string>

namespace rimbalo {

enum class MessageStyle {
  Error,        // stop icon, OK button: refusals and failures
  Question,     // question icon, Yes and No buttons
  Warning,      // exclamation icon, OK button: done, but the user should know something
  Information,  // information icon, OK button: what happened as the user asked (a stop)
};

// The values of the platform's button ids, so callers can compare with them.
enum class MessageAnswer { None = 0, Ok = 1, Yes = 6, No = 7 };

// How the core shows a message box: owned by the main window, captioned with the
// application's name. Implemented with Qt in app/ and by recording fakes in tests.
class Messages {
 public:
  virtual ~Messages() = default;
  // Shows `text` in a box of `style`, waits, and returns the button pressed.
  virtual MessageAnswer Show(const std::string& text, MessageStyle style) = 0;
  // Whether every failed document is to be shown on its own: true for a log, where lines
  // cost nothing; a window shows them together in one box.
  virtual bool ListsEveryFailure() const { return false; }
};

// Shows `prefix` followed directly by string `id`; shows nothing and returns None when
// the string table has no such id.
MessageAnswer ShowMessageById(Messages& messages, int id, const std::string& prefix,
                              MessageStyle style);

}  // namespace rimbalo
