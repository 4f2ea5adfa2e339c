// A VM of its own for an external function that damages what it was given.
package com.tavrel.nativejni.core;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.util.ExternalCall;

final class ExternalCallMain {
    private ExternalCallMain() {}

    public static void main(String[] args) {
        Fixtures.register();
        CPointer ws = new CPointer();
        ExternalCall.initWS(ws, ExternalCallTest.LIB);
        switch (args[0]) {
            case "overrun" -> ExternalCall.externalMethodCall(ws, "writeAt", false, new int[] {9, 1}, new long[] {0, 3},
                                                              null, new Object[] {new int[] {1, 2, 3}, null});
            case "string" -> ExternalCall.externalMethodCall(ws, "overwriteString", false, new int[] {4}, null, null,
                                                             new Object[] {"abc"});
            case "row" -> ExternalCall.externalMethodCall(ws, "writeRowPastEnd", false, new int[] {16, 1, 1},
                                                          new long[] {0, 1, 2}, null,
                                                          new Object[] {new double[][] {{1, 2}, {3, 4}}, null, null});
            case "rowpointers" -> ExternalCall.externalMethodCall(ws, "replaceString", false, new int[] {12, 1, 1},
                                                                  new long[] {0, 1, 0}, null,
                                                                  new Object[] {new String[] {"a"}, null, null});
            default -> throw new IllegalArgumentException(args[0]);
        }
        System.out.println("not reached");
    }
}
