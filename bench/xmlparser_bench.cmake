# The XML readers are measured against expat's event parser and pugixml's DOM parse.
find_package(pugixml REQUIRED)
target_link_libraries(xmlparser_bench PRIVATE expat pugixml::pugixml)
