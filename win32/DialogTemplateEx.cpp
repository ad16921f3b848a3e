/*
 * Turns a dialog description into the binary DLGTEMPLATEEX form that Windows reads. The
 * constructor writes the header, the caption and the font, then one item per control, taking class
 * and styles from ClassOfControl. Writer packs the fields into a byte string, which is finally
 * copied into DWORD storage. The format has no field names, so the order and size of each write
 * are what give it meaning.
 */
#include "win32/DialogTemplateEx.h"

#include <commctrl.h>

#include <cstring>
#include <string>

#include "generate/com/WideText.h"

namespace rimbalo::win32 {
namespace {

constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;
constexpr WORD kStaticAtom = 0x0082;
constexpr WORD kComboAtom = 0x0085;
constexpr WORD kAppIconId = 128;

// Appends WORDs and DWORDs to a byte buffer in the packed layout of DLGTEMPLATEEX.
class Writer {
 public:
  void Word(WORD w) { Raw(&w, sizeof w); }
  void Dword(DWORD d) { Raw(&d, sizeof d); }
  void Short(short s) { Raw(&s, sizeof s); }
  void Byte(BYTE b) { Raw(&b, 1); }
  // The count includes the terminating null, so an empty text still writes one zero WORD, as the
  // format expects.
  void Text(const std::wstring& text) { Raw(text.c_str(), (text.size() + 1) * sizeof(wchar_t)); }
  // 0xFFFF tells the reader that a number follows instead of a string; it serves for both class
  // atoms and resource ids.
  void Ordinal(WORD value) {
    Word(0xFFFF);
    Word(value);
  }
  // Each item must start on a DWORD boundary, counted from the start of the template: 70 bytes are
  // padded to 72.
  void AlignDword() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  void Raw(const void* p, size_t n) { bytes_.append(static_cast<const char*>(p), n); }
  std::string bytes_;
};

}  // namespace

DialogFrame MainDialogFrame() {
  // DS_SETFONT announces the font fields in the template. The constructor writes them for any
  // frame, so a frame without this style would make Windows read them as the first item.
  return {DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
              WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
          WS_EX_APPWINDOW | WS_EX_ACCEPTFILES};
}

DialogFrame HelpDialogFrame() {
  // Resizable like the main frame, but without a minimise box.
  return {
      DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX,
      0};
}

DialogFrame AboutDialogFrame() {
  return {DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
          WS_EX_TOOLWINDOW};
}

ControlClass ClassOfControl(const ControlTemplate& c) {
  DWORD style = WS_CHILD | WS_VISIBLE;
  // A group runs from one control with WS_GROUP to the next, so the marks in the template decide
  // which radio buttons exclude each other.
  if (c.style & kGroupStart) style |= WS_GROUP;
  if (c.style & kBorder) style |= WS_BORDER;
  if (c.style & kVScroll) style |= WS_VSCROLL;
  switch (c.kind) {
    case ControlKind::Label: {
      DWORD align = (c.style & kCenter) ? SS_CENTER : SS_LEFT;
      if (c.style & kSunken) style |= SS_SUNKEN;
      // A label centred both ways is one line in a taller box.
      if (c.style & kCenterVertical) align |= SS_CENTERIMAGE;
      return {nullptr, kStaticAtom, style | align, 0};
    }
    case ControlKind::ListView:
      // LVS_OWNERDATA makes the list virtual: it asks its parent for row contents through
      // LVN_GETDISPINFO.
      return {WC_LISTVIEWW, 0, style | WS_TABSTOP | LVS_REPORT | LVS_NOSORTHEADER | LVS_OWNERDATA,
              0};
    case ControlKind::Edit:
      return {nullptr, kEditAtom,
              style | WS_TABSTOP | ES_AUTOHSCROLL | ((c.style & kReadOnly) ? ES_READONLY : 0), 0};
    case ControlKind::MultiLineEdit:
      return {nullptr, kEditAtom,
              style | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN |
                  ((c.style & kReadOnly) ? ES_READONLY : 0),
              0};
    case ControlKind::ImageButton:
      return {nullptr, kButtonAtom,
              style | WS_TABSTOP | ((c.style & kDefault) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                  ((c.style & kFlat) ? BS_FLAT : 0),
              0};
    case ControlKind::Radio:
      return {nullptr, kButtonAtom, style | BS_AUTORADIOBUTTON, 0};
    case ControlKind::ComboBox:
      return {nullptr, kComboAtom, style | WS_TABSTOP | CBS_DROPDOWNLIST, 0};
    case ControlKind::ProgressBar:
      return {PROGRESS_CLASSW, 0, style, 0};
    case ControlKind::ColorButton:
      // BS_OWNERDRAW leaves all painting to the parent, which gets WM_DRAWITEM.
      return {nullptr, kButtonAtom, style | WS_TABSTOP | BS_OWNERDRAW, 0};
    case ControlKind::GroupBox:
      return {nullptr, kButtonAtom, style | BS_GROUPBOX, 0};
    case ControlKind::Icon:
      return {nullptr, kStaticAtom, style | SS_ICON | SS_REALSIZEIMAGE, 0};
  }
  // A kind not handled above becomes a plain static control.
  return {nullptr, kStaticAtom, style, 0};
}

DialogTemplateBytes::DialogTemplateBytes(const DialogTemplate& dialog, DialogFrame frame) {
  Writer w;
  w.Word(1);       // dlgVer
  w.Word(0xFFFF);  // signature: the extended form
  w.Dword(0);      // helpID
  w.Dword(frame.exStyle);
  w.Dword(frame.style);
  // Must equal the number of items written below, since Windows reads exactly that many.
  w.Word(static_cast<WORD>(dialog.controls.size()));
  // The position stays 0, 0; DS_CENTER in the frame styles places the window.
  w.Short(0);
  w.Short(0);
  w.Short(static_cast<short>(dialog.width));
  w.Short(static_cast<short>(dialog.height));
  w.Word(0);  // no menu
  w.Word(0);  // the predefined dialog class
  w.Text(com::WideFromUtf8(dialog.caption));
  // The font block has a fixed order: point size, weight, italic flag, character set, face name.
  w.Word(static_cast<WORD>(dialog.pointSize));
  w.Word(FW_NORMAL);
  w.Byte(FALSE);
  // Asks the font mapper for a font with Japanese characters.
  w.Byte(SHIFTJIS_CHARSET);
  w.Text(com::WideFromUtf8(dialog.fontName));

  for (const ControlTemplate& c : dialog.controls) {
    const ControlClass cls = ClassOfControl(c);
    w.AlignDword();
    w.Dword(0);  // helpID
    w.Dword(cls.exStyle);
    w.Dword(cls.style);
    w.Short(static_cast<short>(c.x));
    w.Short(static_cast<short>(c.y));
    w.Short(static_cast<short>(c.width));
    w.Short(static_cast<short>(c.height));
    w.Dword(static_cast<DWORD>(c.id));  // -1 for labels, as IDC_STATIC
    // A class is given either by name or by atom; ClassOfControl leaves className null for the
    // predefined ones.
    if (cls.className) {
      w.Text(cls.className);
    } else {
      w.Ordinal(cls.atom);
    }
    if (c.kind == ControlKind::Icon) {
      // For an icon the title field is a resource id, from which the static control loads its
      // picture.
      w.Ordinal(kAppIconId);
    } else {
      w.Text(com::WideFromUtf8(c.text));
    }
    w.Word(0);  // no creation data
  }
  // Pads the end too, so that the division by 4 below is exact and the copy fits: 1,002 bytes
  // become 1,004, or 251 words.
  w.AlignDword();
  const std::string& bytes = w.Bytes();
  words_.resize(bytes.size() / 4);
  std::memcpy(words_.data(), bytes.data(), bytes.size());
}

}  // namespace rimbalo::win32
