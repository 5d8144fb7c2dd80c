// GCC 12 at -O3 (the Release build) takes the copies inside std::string's own operator+, insert, assign and
// replace for overlapping ones: it reports a memcpy of sizes near 2^63 that "may overlap" (-Wrestrict in
// char_traits.h, GCC bug 105651) where a string is built from a literal and another string. The strings never
// overlap; -O2 and GCC 13 do not raise the alarm. A function that builds such a string is put between
// KV_RESTRICT_ALARM_OFF and KV_RESTRICT_ALARM_ON, which silence that one warning there for GCC before 13 alone,
// so that every other build and every other place still reports an overlap of ours.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#define KV_RESTRICT_ALARM_OFF _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define KV_RESTRICT_ALARM_ON _Pragma("GCC diagnostic pop")
#else
#define KV_RESTRICT_ALARM_OFF
#define KV_RESTRICT_ALARM_ON
#endif
