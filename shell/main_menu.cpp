// The main menu (see the header).
#include "shell/main_menu.h"

const menu_button_rect menu_buttons[MAIN_MENU_BUTTONS] = {
    {105, 208, 119, 197}, {66, 107, 77, 120}, {5, 67, 114, 170}, {190, 253, 76, 122}, {255, 312, 116, 166}};
uint16_t menu_animation_counter;
int16_t menu_highlight_color;
int16_t menu_idle_counter;

int16_t run_menu() { return -1; }
uint16_t menu_animate_button_highlight(int16_t, const menu_button_rect*, int16_t, int16_t) { return 0; }
void menu_update_idle_counter(int16_t, int16_t) {}
void menu_reset_animation_timers() {}
void draw_button(const char*, int16_t, int16_t, int16_t, int16_t, uint8_t, uint8_t, uint8_t, uint8_t) {}

void main_menu_reset()
{
    menu_animation_counter = 0;
    menu_highlight_color = 0;
    menu_idle_counter = 0;
}
