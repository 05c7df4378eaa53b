#include "dialog/dialog_fixture.h"
