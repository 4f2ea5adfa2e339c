target_link_libraries(${name} PRIVATE tvdrawedit)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvdrawedit)
