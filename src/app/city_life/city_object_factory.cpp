// Kept apart: the class-id catalogue cannot share a translation unit with the message headers.
#include "app/city_life/city_life_ids.h"
#include "city/city/vx9_city_interface.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"

cIVX9City* VX9CreateCityObject() {
    cIKWCOM* com = KWCOM();
    void* made = nullptr;
    if (com == nullptr || !com->GetClassObject(kVX9CityCLSID, kIVX9CityIID, &made))
        return nullptr;
    return static_cast<cIVX9City*>(made);
}
