// Java methods of xmesh CapeOpenThermo: the property-package object's work space, its
// lifecycle and initCapeOpenManagers written out, and one row for every other method.
//
// A row names the Java method, its Java result and its Java arguments after (JNIEnv, jclass),
// then the operation of the object in ws with the Java arguments in Java order, each in its
// form (materialsshim.h). The object is taken from ws before any argument is converted.
#include "com_tavrel_nativejni_xmesh_CapeOpenThermo.h"

#include <memory>
#include <string>
#include <string_view>

#include "capeopenthermo.h"
#include "materialsshim.h"
#include "wsbox.h"
#include "xmeshjni.h"

using namespace qnmaterialsjni;

namespace {

// The class's source file as its failures name it; the frame copies it only when a call fails.
constexpr std::string_view kFile = qnbase::detail::sourceStem(__FILE__);

template <class R, class F>
R run(JNIEnv* env, int line, F&& body) {
    return qnjni::frame(env, kFile, line, "Out_of_memory_xmesh_processing", "Internal_error_xmesh_processing",
                        std::forward<F>(body));
}

CapeOpenThermo& thermoOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<CapeOpenThermo>(env, ws);
}

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
#define QN_THERMO(name, R, params, ...)                                                                      \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_xmesh_CapeOpenThermo_##name(                    \
        JNIEnv* env, jclass, QN_ARGS params) {                                                               \
        return run<R>(env, __LINE__, [&]() -> R { return forward(env, thermoOf(env, ws), __VA_ARGS__); });   \
    }

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_CapeOpenThermo_create(JNIEnv* env, jclass, jobject ws,
                                                                             jboolean flag) {
    run<void>(env, __LINE__,
              [&] { qnjni::createWs<CapeOpenThermo>(env, ws, std::make_shared<CapeOpenThermo>(flag != 0)); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_CapeOpenThermo_cleanupWS(JNIEnv* env, jclass,
                                                                                jobject ws) {
    run<void>(env, __LINE__, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_CapeOpenThermo_cleanUpOnExit(JNIEnv* env, jclass) {
    run<void>(env, __LINE__, [&] { forward(env, &CapeOpenThermo::cleanUp); });
}

// The pair of texts that the managers' initialisation returns is not Java's.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_xmesh_CapeOpenThermo_initCapeOpenManagers(JNIEnv* env,
                                                                                           jclass,
                                                                                           jobject ws) {
    run<void>(env, __LINE__, [&] { (void)thermoOf(env, ws).initCapeOpenManagers(true); });
}

}  // extern "C"

// The object, managers and packages.
QN_THERMO(clear, void, (jobject ws),
          &CapeOpenThermo::clear)
QN_THERMO(getNManagers, jint, (jobject ws),
          &CapeOpenThermo::getNManagers)
QN_THERMO(isCapeOpenManager, jboolean, (jobject ws, jint manager),
          &CapeOpenThermo::isCapeOpenManager, manager)
QN_THERMO(getManagerData, jstring, (jobject ws, jint manager, jstring key),
          &CapeOpenThermo::getManagerData, manager, Narrow{key})
QN_THERMO(getManagerIndex, jint, (jobject ws, jstring first, jstring second),
          &CapeOpenThermo::getManagerIndex, Wide{first}, Wide{second})
QN_THERMO(getNPackages, jint, (jobject ws, jint manager),
          &CapeOpenThermo::getNPackages, manager)
QN_THERMO(getPackageData, jstring, (jobject ws, jint manager, jint pkg, jstring key),
          &CapeOpenThermo::getPackageData, manager, pkg, Narrow{key})
QN_THERMO(createPackage, void, (jobject ws, jint manager, jstring first, jstring second),
          &CapeOpenThermo::createPackage, manager, Narrow{first}, Narrow{second})
QN_THERMO(createPackageFromFile, void, (jobject ws, jint manager, jstring first, jstring second),
          &CapeOpenThermo::createPackageFromFile, manager, Narrow{first}, Narrow{second})
QN_THERMO(createPackageFromPersistenceData, jboolean, (jobject ws, jint manager, jstring first, jstring second),
          &CapeOpenThermo::createPackageFromPersistenceData, manager, Wide{first}, Wide{second})
QN_THERMO(clearPackageFromPersistenceData, void, (jobject ws, jint manager, jstring text),
          &CapeOpenThermo::clearPackageFromPersistenceData, manager, Wide{text})
QN_THERMO(savePackage, void, (jobject ws, jint manager, jint pkg, jstring text),
          &CapeOpenThermo::savePackage, manager, pkg, Narrow{text})
QN_THERMO(removePackage, void, (jobject ws, jint manager, jint pkg),
          &CapeOpenThermo::removePackage, manager, pkg)
QN_THERMO(setPackageName, void, (jobject ws, jint manager, jint pkg, jstring name),
          &CapeOpenThermo::setPackageName, manager, pkg, Narrow{name})
QN_THERMO(getLog, jobjectArray, (jobject ws, jint manager, jint pkg),
          &CapeOpenThermo::getLog, manager, pkg)
QN_THERMO(clearLog, void, (jobject ws, jint manager, jint pkg),
          &CapeOpenThermo::clearLog, manager, pkg)
QN_THERMO(addToLog, void, (jobject ws, jint manager, jint pkg, jstring text),
          &CapeOpenThermo::addToLog, manager, pkg, Narrow{text})

// Compounds, phases and models.
QN_THERMO(getAllCompounds, jobjectArray, (jobject ws, jint manager, jstring text),
          &CapeOpenThermo::getAllCompounds, manager, Narrow{text})
QN_THERMO(getAllCompoundsInformation, jobjectArray, (jobject ws, jint manager, jstring text, jobjectArray list),
          &CapeOpenThermo::getAllCompoundsInformation, manager, Narrow{text}, Strings{list})
QN_THERMO(addCompounds, void, (jobject ws, jint manager, jint pkg, jstring text, jobjectArray compounds),
          &CapeOpenThermo::addCompounds, manager, pkg, Narrow{text}, Strings{compounds})
QN_THERMO(removeCompounds, void, (jobject ws, jint manager, jint pkg, jobjectArray compounds),
          &CapeOpenThermo::removeCompounds, manager, pkg, Strings{compounds})
QN_THERMO(getCompounds, jobjectArray, (jobject ws, jint manager, jint pkg),
          &CapeOpenThermo::getCompounds, manager, pkg)
QN_THERMO(getNCompounds, jint, (jobject ws, jint manager, jint pkg),
          &CapeOpenThermo::getNCompounds, manager, pkg)
QN_THERMO(getCompoundData, jstring, (jobject ws, jint manager, jint pkg, jint compound, jstring key),
          &CapeOpenThermo::getCompoundData, manager, pkg, compound, Narrow{key})
QN_THERMO(getCompoundRealProperties, jobjectArray, (jobject ws, jint manager, jint pkg),
          &CapeOpenThermo::getCompoundRealProperties, manager, pkg)
QN_THERMO(getCompoundStringProperties, jobjectArray, (jobject ws, jint manager, jint pkg),
          &CapeOpenThermo::getCompoundStringProperties, manager, pkg)
QN_THERMO(getCompoundPropertyInfo, jstring, (jobject ws, jint manager, jint pkg, jstring first, jstring second),
          &CapeOpenThermo::getCompoundPropertyInfo, manager, pkg, Narrow{first}, Narrow{second})
QN_THERMO(getCompoundPropertyCorrelationComment, jstring, (jobject ws, jint manager, jint pkg, jstring first,
           jstring second, jstring third),
          &CapeOpenThermo::getCompoundPropertyCorrelationComment, manager, pkg, Narrow{first}, Narrow{second},
              Narrow{third})
QN_THERMO(getAllowedCompoundCorrelationProperties, jobjectArray, (jobject ws, jint manager, jint pkg),
          &CapeOpenThermo::getAllowedCompoundCorrelationProperties, manager, pkg)
QN_THERMO(setPhases, void, (jobject ws, jint manager, jint pkg, jobjectArray first, jobjectArray second),
          &CapeOpenThermo::setPhases, manager, pkg, Strings{first}, Strings{second})
QN_THERMO(getPhases, jobjectArray, (jobject ws, jint manager, jint pkg),
          &CapeOpenThermo::getPhases, manager, pkg)
QN_THERMO(getNPhases, jint, (jobject ws, jint manager, jint pkg),
          &CapeOpenThermo::getNPhases, manager, pkg)
QN_THERMO(getPhaseData, jstring, (jobject ws, jint manager, jint pkg, jint phase, jstring key),
          &CapeOpenThermo::getPhaseData, manager, pkg, phase, Narrow{key})
QN_THERMO(getAllModels, jobjectArray, (jobject ws, jint manager),
          &CapeOpenThermo::getAllModels, manager)
QN_THERMO(setModel, void, (jobject ws, jint manager, jint pkg, jstring model),
          &CapeOpenThermo::setModel, manager, pkg, Narrow{model})
QN_THERMO(getModel, jstring, (jobject ws, jint manager, jint pkg),
          &CapeOpenThermo::getModel, manager, pkg)
QN_THERMO(getAllowedModelParams, jobjectArray, (jobject ws, jint manager, jint pkg),
          &CapeOpenThermo::getAllowedModelParams, manager, pkg)
QN_THERMO(setModelParam, void, (jobject ws, jint manager, jint pkg, jstring parameter, jstring value),
          &CapeOpenThermo::setModelParam, manager, pkg, Narrow{parameter}, Narrow{value})
QN_THERMO(getModelParamValue, jstring, (jobject ws, jint manager, jint pkg, jstring parameter),
          &CapeOpenThermo::getModelParamValue, manager, pkg, Narrow{parameter})
QN_THERMO(getAllowedModelParamValues, jobjectArray, (jobject ws, jint manager, jint pkg, jstring parameter),
          &CapeOpenThermo::getAllowedModelParamValues, manager, pkg, Narrow{parameter})

// Binary parameters, properties and flash functions.
QN_THERMO(getAllBinaryParameterTypes, jobjectArray, (jobject ws, jint manager, jint pkg),
          &CapeOpenThermo::getAllBinaryParameterTypes, manager, pkg)
QN_THERMO(getUsedBinaryParamaterTypes, jobjectArray, (jobject ws, jint manager, jint pkg),
          &CapeOpenThermo::getUsedBinaryParameterTypes, manager, pkg)
QN_THERMO(setBinaryParameter, void, (jobject ws, jint manager, jint pkg, jstring first, jstring second,
           jstring third, jstring fourth),
          &CapeOpenThermo::setBinaryParameter, manager, pkg, Narrow{first}, Narrow{second}, Narrow{third},
              Narrow{fourth})
QN_THERMO(getBinaryParameter, jstring, (jobject ws, jint manager, jint pkg, jstring first, jstring second,
           jstring third),
          &CapeOpenThermo::getBinaryParameter, manager, pkg, Narrow{first}, Narrow{second}, Narrow{third})
QN_THERMO(getBinaryParameterTypeUnitOfMeasure, jstring, (jobject ws, jint manager, jint pkg, jstring type),
          &CapeOpenThermo::getBinaryParameterTypeUnitOfMeasure, manager, pkg, Narrow{type})
QN_THERMO(isBinaryParameterTypeSymmetric, jboolean, (jobject ws, jint manager, jint pkg, jstring type),
          &CapeOpenThermo::isBinaryParameterTypeSymmetric, manager, pkg, Narrow{type})
QN_THERMO(isBinaryParameterTypeDiagonal, jboolean, (jobject ws, jint manager, jint pkg, jstring type),
          &CapeOpenThermo::isBinaryParameterTypeDiagonal, manager, pkg, Narrow{type})
QN_THERMO(isBinaryParameterTypeRequired, jboolean, (jobject ws, jint manager, jint pkg, jstring type),
          &CapeOpenThermo::isBinaryParameterTypeRequired, manager, pkg, Narrow{type})
QN_THERMO(getNProps, jint, (jobject ws, jint manager, jint pkg, jstring text),
          &CapeOpenThermo::getNProps, manager, pkg, Narrow{text})
QN_THERMO(getProp, jstring, (jobject ws, jint manager, jint pkg, jstring text, jint index),
          &CapeOpenThermo::getProp, manager, pkg, Narrow{text}, index)
QN_THERMO(getPropUnit, jstring, (jobject ws, jint manager, jint pkg, jstring first, jstring second, jstring third),
          &CapeOpenThermo::getPropUnit, manager, pkg, Narrow{first}, Narrow{second}, Narrow{third})
QN_THERMO(evalConstant, jstring, (jobject ws, jint manager, jint pkg, jstring first, jstring second, jstring third),
          &CapeOpenThermo::evalConstant, manager, pkg, Narrow{first}, Narrow{second}, Narrow{third})
QN_THERMO(getTDepProperyLimits, jdoubleArray, (jobject ws, jint manager, jint pkg, jstring first, jstring second),
          &CapeOpenThermo::getTDepProperyLimits, manager, pkg, Narrow{first}, Narrow{second})
QN_THERMO(getOneTwoPhaseFunctions, jobjectArray, (jobject ws, jint manager, jint pkg, jstring text, jintArray first,
           jintArray second),
          &CapeOpenThermo::getOneTwoPhaseFunctions, manager, pkg, Narrow{text}, Ints{first}, Ints{second})
QN_THERMO(getFlashFunNameUnitDescr, jobjectArray, (jobject ws, jint manager, jint pkg, jobjectArray first,
           jobjectArray second, jobjectArray third, jstring a, jstring b, jstring c, jstring d, jstring e, jstring f),
          &CapeOpenThermo::getFlashFunNameUnitDescr, manager, pkg, Strings{first}, Strings{second}, Strings{third},
              Narrow{a}, Narrow{b}, Narrow{c}, Narrow{d}, Narrow{e}, Narrow{f})
QN_THERMO(isPhaseEquilibriumSupported, jboolean, (jobject ws, jint manager, jint pkg, jobjectArray first,
           jobjectArray second, jstring text),
          &CapeOpenThermo::isPhaseEquilibriumSupported, manager, pkg, Strings{first}, Strings{second}, Narrow{text})
QN_THERMO(checkCalculator, jobjectArray, (jobject ws, jint manager, jint pkg),
          &CapeOpenThermo::checkCalculator, manager, pkg)
