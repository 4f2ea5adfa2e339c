// The Java object that a native run reports to.
package com.tavrel.nativejni.server;

import com.tavrel.nativejni.CPointer;

/**
 * The object of a run whose monitor native code holds while it writes progress, messages and
 * plot data into the run's information store. Java code that polls the store takes the same
 * monitor ({@code synchronized (runnable)}) to read a consistent state; native writers on
 * threads that are not attached to the Java VM are ordered against it by the store's own lock.
 */
public class QnRunnable {
    public QnRunnable() {}

    // The run-information store of this runnable; its natives take it first.
    public native void createRunInfo(CPointer info);

    /** Starts a run on the store with this runnable. */
    public native void initRun(CPointer info, boolean convergence, boolean clear);

    public native void cancel(CPointer info);

    public native void stop(CPointer info, int level);

    public native int getNLogs(CPointer info);

    public native int getNMessages(CPointer info);

    public native String[] getRunInfoDescr(CPointer info);

    public native double[] getRunInfoValues(CPointer info);

    public native int[] getRunInfoStoppable(CPointer info);

    public native int[] getMessageDepths(CPointer info);

    public native String[] getMessages(CPointer info);

    public native String[] getConvDescr(CPointer info);

    public native String[] getConvTitle(CPointer info);

    public native String[] getConvXlabel(CPointer info);

    public native String[] getConvYlabel(CPointer info);

    public native int[] getConvAxis(CPointer info);

    /** The convergence rows collected since the last poll. */
    public native double[][] getConvergence(CPointer info);

    public native String[] getSolverPlotTitles(CPointer info);

    public native String[] getSolverPlotTitlesLocal(CPointer info);

    public native double[][] getSolverPlotData(CPointer info);

    public native void setProgressMessage(CPointer info, String message);

    public native void cleanupWS(CPointer info);
}
