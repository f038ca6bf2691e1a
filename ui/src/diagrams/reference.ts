// How a page refers to a drawing: by its light rendering, "images/{id}.svg" (the dark
// one beside it is found by the engine). A save answers this target from the host; a
// drawing placed from the list, without a save, is referred to the same way here.
// The engine recognises these references (links' drawing references) by the same shape.

export const drawingTarget = (id: string): string => `images/${id}.svg`;
