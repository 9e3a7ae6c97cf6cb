// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

#pragma once

// The standard library's way to each statistic, as a user's code would
// write it.
namespace standard {

int minimum(const int* pole, int pocet);
int maximum(const int* pole, int pocet);
int soucet(const int* pole, int pocet);
double prumer(const int* pole, int pocet);
int soucin(const int* pole, int pocet);

} // namespace standard
