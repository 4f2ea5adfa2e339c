// The spreadsheet-link library tvexcel (stand-in): 15 entries with C linkage over in-memory
// workbooks of text cells, read from and written to .xlsx files.
//
// One workbook is open at a time, shared by all threads (one lock): opened for reading
// (openread) or for writing (openwrite), with a current sheet and a current cell. Strings are
// zero-terminated UTF-16; a returned pointer stays valid until the next call on the same
// thread. Results are 1 for success and 0 for failure, with the reason in getLastError ("" after
// a success).
//
// Cells are named in A1 form (column letters, then the row from 1: "A1", "AB12"); sheets by
// their names. A number read from a file becomes its shortest decimal text, a boolean "TRUE" or
// "FALSE". Reading goes through liborcus's XLSX import, writing through libxlsxwriter on close.
#pragma once

#define TVEXCEL_API extern "C" __attribute__((visibility("default")))

using TvExcelText = const char16_t*;

// Writes a workbook opened by openwrite to its file (every sheet, in the order made) and
// closes it; a workbook opened for reading is dropped. The entry "close" (the C name would
// clash with the system's close). 0 when nothing is open or the file cannot be written.
TVEXCEL_API int tvexcelClose() __asm__("close");
TVEXCEL_API TvExcelText getLastError();
// The current sheet's used columns and rows, counted from A1; 0 for an empty sheet or with
// nothing open.
TVEXCEL_API int getnumcols();
TVEXCEL_API int getnumrows();
// Row r (from 1) of the current sheet: its cells from column A to getnumcols, joined by tabs
// (an empty cell is empty text). "" with an error for a row outside 1..getnumrows.
TVEXCEL_API TvExcelText getrow(int r);
// "format": "xlsx"; any other feature "".
TVEXCEL_API TvExcelText queryFeatureType(TvExcelText feature);
// Reads the file; its first sheet becomes current.
TVEXCEL_API int openread(TvExcelText path);
// A new workbook with the sheet "Sheet1", written to path on close. replace true replaces an
// existing file; false refuses one (0).
TVEXCEL_API int openwrite(TvExcelText path, bool replace);
// "tvexcel": 1; any other feature 0.
TVEXCEL_API int queryFeatureVersion(TvExcelText feature);
// Makes the named cell current.
TVEXCEL_API int setcell(TvExcelText cell);
// Makes the named sheet current with A1 the current cell; a workbook being written makes a
// new sheet of a name it does not have, one being read fails for it.
TVEXCEL_API int setsheet(TvExcelText sheet);
// The block (rows, columns) that writecharsarray fills; both at least 0.
TVEXCEL_API int setsize(int rows, int columns);
// Writes text into the current cell and moves one cell to the right.
TVEXCEL_API int writechar(TvExcelText text);
// Writes a tab-separated row from the current cell rightwards, then moves to the cell below
// the row's first cell.
TVEXCEL_API int writechars(TvExcelText text);
// Fills the block of setsize from the current cell, row by row, with the count texts (exactly
// rows x columns of them), then moves to the cell below the block's first cell.
TVEXCEL_API int writecharsarray(int count, const TvExcelText* texts);
