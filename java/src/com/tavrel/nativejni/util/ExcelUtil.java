// Reads and writes spreadsheets through the spreadsheet-link library tvexcel, loaded on the
// first call. The library keeps the open file, the current sheet and the last error for the
// whole process; the int results are the library's own.
package com.tavrel.nativejni.util;

public final class ExcelUtil {
    private ExcelUtil() {}

    public static native int close2();

    public static native String getLastError2();

    public static native int getNumCols2();

    public static native int getNumRows2();

    public static native String getRow2(int row);

    public static native int openRead2(String path);

    public static native int openWrite2(String path, boolean flag);

    public static native String queryFeatureType2(String feature);

    public static native int queryFeatureVersion2(String feature);

    public static native int setCell2(String cell);

    public static native int setSheet2(String sheet);

    public static native int setSize2(int rows, int columns);

    public static native int writeChar2(String text);

    public static native int writeChars2(String text);

    public static native int writeChars3(String[] texts);
}
