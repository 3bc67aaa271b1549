/*
 * Declares the four scenes, each opening and closing graphics mode itself.
 */
#pragma once

void show_0();
void show_1();
void show_2();
void show_3();
