// A block with a hexagonal hole through it: 12 faces, 20 vertices, 30 curves.
difference() {
    cube([30, 30, 10]);
    translate([15, 15, -1]) cylinder(r = 5, h = 12, $fn = 6);
}
