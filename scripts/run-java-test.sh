#!/usr/bin/env bash
# Runs one JUnit 5 test class under -Xcheck:jni; fails on any JNI warning or fatal error
# (local references beyond the capacity included), and under the sanitizer build preloads the
# ASan runtime into the java launcher.
set -uo pipefail
cls=$1 classpath=$2 libdir=$3
java=${TV_JAVA:-java}
env_pre=()
if [[ "${TV_SANITIZE:-OFF}" == "ON" ]]; then
  asan=$(g++ -print-file-name=libasan.so)
  ubsan=$(g++ -print-file-name=libubsan.so)
  env_pre=(env "LD_PRELOAD=$asan $ubsan" "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0"
           "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
fi
out=$(mktemp)
"${env_pre[@]}" "$java" -Xcheck:jni -Djava.library.path="$libdir" -Dtv.libdir="$libdir" \
  -jar /usr/share/java/junit-platform-console-standalone.jar \
  --class-path "$classpath" --select-class "$cls" --disable-banner --details=tree \
  --fail-if-no-tests >"$out" 2>&1
rc=$?
cat "$out"
if grep -qE "WARNING in native method|WARNING: JNI local refs|FATAL ERROR in native method" "$out"; then
  echo "run-java-test: JNI check reported a problem"; rc=1
fi
rm -f "$out"
exit $rc
