#pragma once
#include <cstdint>

namespace rimbalo {

// The record the getdents64 system call fills (glibc 2.36 has no wrapper for it): folders
// read with system calls alone, where a signal handler or a forked child cannot allocate.
struct DirectoryEntry {
  uint64_t inode;
  int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

}  // namespace rimbalo
