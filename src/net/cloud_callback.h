// The completion of a cloud request: its download split into a description and data, posted as the
// cloud event.
#pragma once
#include <cstdint>

struct HTTP_REQ_CONTEXT;

// What a cloud request's creator keeps for the completion: where the description ends in the download.
struct CloudRequestRecord {
    int32_t downloadOffset;
};

// Builds the cloud event's map from the context (its data, id and status, the status being the request's
// httpStatus word) and the creator's record (null: the description is empty), stores the map's index
// through asyncLoad and returns the cloud event.
int32_t Cloud_AsyncCallback(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);
