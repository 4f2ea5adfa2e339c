// The Java object that a native run reports to.
package com.tavrel.nativejni.server;

/**
 * The object of a run whose monitor native code holds while it writes progress, messages and
 * plot data into the run's information store. Java code that polls the store takes the same
 * monitor ({@code synchronized (runnable)}) to read a consistent state; native writers on
 * threads that are not attached to the Java VM are ordered against it by the store's own lock.
 */
public class QnRunnable {
    public QnRunnable() {}
}
