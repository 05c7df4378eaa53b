#pragma once
// The processor time this process has used, user and system together: a
// program that waits quietly for input uses next to none.

double ProcessCpuSeconds();
