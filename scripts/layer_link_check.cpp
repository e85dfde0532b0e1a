// SPDX-License-Identifier: GPL-2.0-or-later
// The program of the layer link check: it does nothing; linking it with every
// object of one layer and only the layers below proves that the layer names no
// symbol of a higher one.
int main() { return 0; }
