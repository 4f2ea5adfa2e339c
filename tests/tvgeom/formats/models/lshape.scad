// An L-shaped union of two blocks: 8 faces, 12 vertices, 18 curves.
union() {
    cube([20, 10, 10]);
    cube([10, 20, 10]);
}
