#include "conversions.h"
int main() {}
