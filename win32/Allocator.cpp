// The programs' operator new and delete: the msvcrt heap, the system's, takes longer per
// allocation the more blocks a long run has freed (a workbook of thousands of sheets
// became quadratic under Wine); mimalloc's size classes do not.
#include <mimalloc-new-delete.h>
