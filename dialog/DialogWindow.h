#pragma once
#include <string>

#include "shared/RunOptions.h"

namespace rimbalo {

// The main window as the dialog core sees it: its controls by id (the ids of the dialog
// template in res/) and the few acts that belong to the window as a whole. A front-end
// implements it over its own controls; every call comes on the window's thread.
class DialogWindow {
 public:
  virtual ~DialogWindow() = default;

  // Text of an edit box, UTF-8.
  virtual std::string Text(int id) const = 0;
  virtual void SetText(int id, const std::string& text) = 0;
  // Whether a radio button is checked.
  virtual bool IsChecked(int id) const = 0;
  // Checks `checkedId` and unchecks the other buttons of firstId..lastId.
  virtual void CheckRadioButton(int firstId, int lastId, int checkedId) = 0;
  // Selected item of a combo box, -1 when none.
  virtual int ComboIndex(int id) const = 0;
  virtual void SetComboIndex(int id, int index) = 0;
  virtual void SetEnabled(int id, bool enabled) = 0;
  // Colour shown by a colour button.
  virtual Colour ColourOf(int id) const = 0;
  virtual void SetColour(int id, Colour colour) = 0;

  // Shows or takes away the wait cursor.
  virtual void SetWaitCursor(bool waiting) = 0;
  // Closes the window as after a completed run.
  virtual void EndDialog() = 0;
  // Asks for a data file ("ファイルを指定"); an empty text when the user cancelled.
  virtual std::string ChooseDataFile() = 0;
  // Shows the list menu at the cursor and returns the command chosen, 0 for none.
  virtual int TrackListMenu() = 0;
};

}  // namespace rimbalo
