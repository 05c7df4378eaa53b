// A library that lies where the window's modules belong but is none of them:
// no program's at all, or one that names a version, this program's or
// another, and makes nothing.

#ifdef STAND_IN_VERSION
extern "C" const char* IrigmonModuleVersion() {
    return STAND_IN_VERSION;
}
#else
extern "C" int StandIn() {
    return 0;
}
#endif
