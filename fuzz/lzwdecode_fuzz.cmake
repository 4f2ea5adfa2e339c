# The decoder core is a header of the ODB++ stand-in.
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/lib/outside/tvodbpp ${PROJECT_SOURCE_DIR}/lib/outside/tvodbpp/include)
