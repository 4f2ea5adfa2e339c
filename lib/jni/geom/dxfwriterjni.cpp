// Java method of geom DxfWriterJNI: 2-D parts written to a DXF file.
#include "com_tavrel_nativejni_geom_DxfWriterJNI.h"

#include <memory>
#include <string>
#include <vector>

#include "dxfwriter.h"
#include "geom.h"
#include "jniframe.h"
#include "qnjarray.h"
#include "qnjstring.h"
#include "wsbox.h"

extern "C" JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_DxfWriterJNI_writeDxf(JNIEnv* env, jclass,
                                                                                     jobjectArray geoms,
                                                                                     jstring fileName) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_geometry_processing", "Internal_error_geometry_processing", [&] {
        // A null element throws "JNI_exception" before anything is written; an empty CPointer
        // gives an empty pointer, which the writer refuses.
        std::vector<std::shared_ptr<Geom>> list;
        qnbase::toCppSharedPtrVector(env, geoms, list);
        std::u16string name;
        qnbase::jStr2CppWStr(env, fileName, name);
        DxfWriter::write(list, name);
    });
}
