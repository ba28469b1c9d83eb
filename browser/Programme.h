// The program entry: the start-up of every unit in its fixed order, then
// Demarrage, BoucleTouches and MontreAuteur.
#pragma once

void Programme();
