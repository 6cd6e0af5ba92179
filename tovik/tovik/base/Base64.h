#pragma once
// Decoding of base64 text, for uploads through the debug console.

namespace tovik {

// Decodes the standard base64 alphabet into a new malloc'ed buffer stored in *out (the caller
// frees it) and returns the number of bytes produced. Characters outside the alphabet (white
// space, line breaks) are skipped; decoding stops at the first "=", where one lone pending
// character is an error. On error: 0 with *out null.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

}  // namespace tovik
