# The property-list tests store real values of the outside sparse and solution types.
target_link_libraries(tvutil_tests PRIVATE tvarray tvxmesh)
