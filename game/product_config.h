// The product's configuration: the ids the game is known by at outside services.
#pragma once

// The application ids at the rich-presence service and at the store, handed to pelmo_murmel_create.
#define PRODUCT_PRESENCE_APPLICATION_ID "000000000000000000"
#define PRODUCT_STORE_APPLICATION_ID "0000000"
