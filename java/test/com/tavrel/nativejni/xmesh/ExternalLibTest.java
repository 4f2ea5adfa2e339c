// The five methods of ExternalLib from Java: the table of calls with their log and results,
// the injected failure of every row, doubles bit for bit, a null text, and no guard beside an
// exclusive call.
package com.tavrel.nativejni.xmesh;

import static com.tavrel.nativejni.xmesh.MaterialsFixtures.d;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class ExternalLibTest {
    @BeforeEach
    void setUp() {
        MaterialsFixtures.reset();
    }

    @AfterEach
    void tearDown() {
        XmeshFixtures.reset();
    }

    @Test
    void theTableHasOneRowPerNative() {
        MaterialsTable.assertCovers(ExternalLib.class, MaterialsTable.externalRows());
    }

    @Test
    void everyRowPassesItsArgumentsInOrderAndConvertsItsResult() {
        for (MaterialsTable.Row r : MaterialsTable.externalRows()) MaterialsTable.runCall(r);
    }

    @Test
    void everyRowTurnsAStandardExceptionIntoTheClassKey() {
        for (MaterialsTable.Row r : MaterialsTable.externalRows()) MaterialsTable.runFailure(r);
    }

    @Test
    void doublesPassBitForBitAndANullTextIsEmpty() {
        final double nan = Double.NaN, inf = Double.POSITIVE_INFINITY;
        XmeshFixtures.scriptInt("eval", -3);
        assertEquals(-3, ExternalLib.eval(nan, -0.0));
        ExternalLib.eval(inf, -inf);
        ExternalLib.reset(0.0, Integer.MIN_VALUE);
        ExternalLib.init(1e-300, null);
        ExternalLib.setPath(-1.0, null);
        assertArrayEquals(new String[] {
            "eval(" + d("nan", nan) + ", " + d("-0", -0.0) + ")",
            "eval(" + d("inf", inf) + ", " + d("-inf", -inf) + ")",
            "reset(" + d("0", 0.0) + ", -2147483648)",
            "init(" + d("1e-300", 1e-300) + ", \"\")",
            "setPath(" + d("-1", -1.0) + ", \"\")",
        }, XmeshFixtures.log());
        XmeshFixtures.scriptString("getLastError", "\u0000\u007F\u0080\u00FF");
        assertEquals("\u0000\u007F\u0080\u00FF", ExternalLib.getLastError(0.5));
    }

    @Test
    void noRowOpensAGuardBesideAHeldExclusiveCall() throws InterruptedException {
        MaterialsTable.runBesideExclusive(MaterialsTable.externalRows());
    }
}
