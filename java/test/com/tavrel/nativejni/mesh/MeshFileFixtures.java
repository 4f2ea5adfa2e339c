// Natives of the mesh file tests: an error log and the exception it holds, an interpolation
// matrix's rows, Nastran entries and scripted conversions; files written into a scratch folder.
package com.tavrel.nativejni.mesh;

import com.tavrel.nativejni.CPointer;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

final class MeshFileFixtures {
    static {
        // Loads the libraries and starts them.
        MeshFixtures.reset();
        registerNames();
    }

    private MeshFileFixtures() {}

    /** Two errors (the first of three levels with parameters) and two warnings under name. */
    static native void putErrorLog(CPointer list, String name);
    /** Throws the three-level exception of the log's first error through the frame. */
    static native void throwLoggedError();
    /** Rows {1, 2, 3}, {4.5}, {}; integer rows {7, 8}, {}, {9, 10, 11}. */
    static native void fillMatrix(CPointer matrix);
    /** n entries, entry i of id 100 + i, tag SET<i>, entities {i, i + 1}, five properties. */
    static native void addNastranEntries(CPointer reader, int n);
    /** The next conversion of op answers these fixture meshes ("square", "cube", "band"). */
    static native void scriptMeshes(String op, String[] fixtures);
    /** Registers "meshfileany" (any value) and "meshfileids" (int vector, default {6}). */
    static native void registerNames();
    /** The next mapFinalizedSelectionToCurrent of a record answers this selection. */
    static native void scriptSelection(int[] selection);

    static Path scratch() {
        try {
            return Files.createTempDirectory("meshfile");
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    static Path write(Path dir, String name, String text) {
        return write(dir, name, text.getBytes(StandardCharsets.ISO_8859_1));
    }

    static Path write(Path dir, String name, byte[] bytes) {
        try {
            return Files.write(dir.resolve(name), bytes);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    static void delete(Path dir) {
        try (var files = Files.list(dir)) {
            for (Path p : (Iterable<Path>) files::iterator) Files.delete(p);
            Files.delete(dir);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }
}
