find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(newtcalcsketchfillet_bench PRIVATE tvdrawedit Eigen3::Eigen)
