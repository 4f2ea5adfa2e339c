// A native failure in Java: the message stack of the native exception, newest first.
package com.tavrel.nativejni;

import java.util.ArrayList;
import java.util.List;

public class QnNativeException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    /** One message of the stack. */
    public static final class Message {
        public String key;
        public String detail;
        public String file;
        public String line;
        public final List<String[]> parameters = new ArrayList<>();
    }

    // What the native setters have filled so far, per thread, so that two threads failing
    // at once never mix their messages.
    private static final ThreadLocal<List<Message>> filling = ThreadLocal.withInitial(ArrayList::new);

    private final List<Message> messages;

    /** Takes the messages filled on this thread; the key is that of message 0. */
    public QnNativeException(String key) {
        super(key);
        messages = filling.get();
        filling.remove();
    }

    public int getNMessages() {
        return messages.size();
    }

    /** Message i, 0 being the newest. */
    public Message getMessageAt(int i) {
        return messages.get(i);
    }

    private static Message at(int i) {
        return filling.get().get(i);
    }

    public static void setNMessages(int n) {
        List<Message> list = new ArrayList<>(n);
        for (int i = 0; i < n; ++i) list.add(new Message());
        filling.set(list);
    }

    public static void setMessage(int i, String key) {
        at(i).key = key;
    }

    public static void setNParameters(int i, int n) {
        at(i).parameters.clear();
        for (int j = 0; j < n; ++j) at(i).parameters.add(new String[2]);
    }

    public static void setParameterPair(int i, int j, String name, String value) {
        at(i).parameters.set(j, new String[] {name, value});
    }

    public static void setDetail(int i, String detail) {
        at(i).detail = detail;
    }

    public static void setFile(int i, String file) {
        at(i).file = file;
    }

    public static void setLine(int i, String line) {
        at(i).line = line;
    }

    /** Forgets what was filled on this thread. */
    public static void clear() {
        filling.remove();
    }
}
