// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#pragma once

// Statistics of the first pocet elements of pole. The caller keeps at least
// pocet elements readable, and at least one for minimum and maximum, which
// read the first element whatever pocet is. Sums and products wrap around
// in 32 bits.

int minimum(const int* pole, int pocet);
int maximum(const int* pole, int pocet);
int soucet(const int* pole, int pocet);
double prumer(const int* pole, int pocet);
int soucin(const int* pole, int pocet);
