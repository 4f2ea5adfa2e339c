# The UTF-8 conversions of qnbase::UString are measured against ICU's.
find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(ustring_bench PRIVATE ICU::uc)
