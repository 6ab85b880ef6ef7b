// An RGB picture read from a PNG file, for the tools that measure frames.
#pragma once
#include <string>
#include <vector>

struct ToolPicture {
    unsigned int w = 0, h = 0;
    std::vector<unsigned char> rgb;  // 3 bytes a pixel, top row first
};

// Reads the PNG at path as 8-bit RGB; fails the tool, naming the file,
// when it cannot.
ToolPicture toolReadPng(const std::string &path);
