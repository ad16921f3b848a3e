#pragma once

namespace rimbalo {

// Makes COM usable on the calling thread (apartment-threaded), once per thread, until the
// thread ends; the window calls it at start-up for its shell and file dialogs. True when
// COM can be used here; always true where there is no COM.
bool EnsureComInitialised();

// COM on the calling thread for as long as this lives: a run of the spreadsheet
// application holds one on whichever thread drives it, and lets it go there. Nests with
// any initialisation the thread already has.
class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  // Whether COM can be used on this thread while this lives.
  bool Usable() const { return usable_; }

 private:
  bool owned_ = false;  // this object's initialisation, undone by it
  bool usable_ = true;
};

}  // namespace rimbalo
