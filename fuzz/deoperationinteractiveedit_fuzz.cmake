target_link_libraries(${name} PRIVATE tvdrawedit)
add_dependencies(${name} tvcghstub)
target_compile_definitions(${name} PRIVATE CGH_STUB_PATH="$<TARGET_FILE:tvcghstub>")
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvdrawedit)
